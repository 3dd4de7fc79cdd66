/*
 * Collects the contents of a ticket in a dialog and sends them to a Mantis server. BCreateClick
 * wraps create(), which checks the input, packs it into TicketContents and passes the body made
 * from it to createTicket, with the address, token and options given at construction. The dialog
 * is accepted only when createTicket returns without throwing; a failed check or an exception
 * leaves it open with its fields, so the user can correct and try again.
 */
#include "sqladmin/ui/TFMantis.h"

#include "appcore/core/UserInteraction.h"
#include "sqladmin/SupportTicket.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace zelmo::sqladmin
{

namespace
{

// Shows the first part of each choice and keeps the second as item data, which create() reads as a
// number. The initial text must match a label exactly: otherwise the index is -1, nothing is
// selected and the number read is 0.
QComboBox *choices(const std::vector<TicketChoice> &list, const QString &initial, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    for (const TicketChoice &c : list)
        combo->addItem(c.first, c.second);
    combo->setCurrentIndex(combo->findText(initial));
    return combo;
}

} // namespace

TFMantis::TFMantis(QWidget *owner, QString url, QString token, QString project, net::HttpsOptions options)
    : QDialog(owner), m_url(std::move(url)), m_token(std::move(token)), m_project(std::move(project)),
      m_options(std::move(options))
{
    setObjectName(QStringLiteral("FMantis"));
    // Uses the member because the parameter has already been moved from.
    setWindowTitle(QStringLiteral("Créer un ticket Mantis - ") + m_project);
    auto *form = new QFormLayout(this);
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("ESujet"));
    m_subject->setMaxLength(128);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("EDescriptif"));
    m_severity = choices(ticketSeverities(), QStringLiteral("Mineur"), this);
    m_severity->setObjectName(QStringLiteral("cbSeverity"));
    m_priority = choices(ticketPriorities(), QStringLiteral("Normale"), this);
    m_priority->setObjectName(QStringLiteral("cbPriority"));
    m_attachment = new QLineEdit(this);
    m_attachment->setObjectName(QStringLiteral("EPieceJointe1"));
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    auto *attachmentRow = new QHBoxLayout;
    attachmentRow->addWidget(m_attachment);
    attachmentRow->addWidget(browse);
    m_private = new QCheckBox(QStringLiteral("Privé"), this);
    m_private->setObjectName(QStringLiteral("ckPrivate"));
    m_create = new QPushButton(QStringLiteral("Créer le ticket"), this);
    m_create->setObjectName(QStringLiteral("BCreate"));
    form->addRow(QStringLiteral("Sujet"), m_subject);
    form->addRow(QStringLiteral("Descriptif"), m_description);
    form->addRow(QStringLiteral("Sévérité"), m_severity);
    form->addRow(QStringLiteral("Priorité"), m_priority);
    form->addRow(QStringLiteral("Fichier joint"), attachmentRow);
    form->addRow(QString(), m_private);
    form->addRow(QString(), m_create);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Ajouter une pièce jointe"));
        if (!file.isEmpty())
            m_attachment->setText(file);
    });
    connect(m_create, &QPushButton::clicked, this, &TFMantis::BCreateClick);
}

void TFMantis::BCreateClick()
{
    // Blocks a second press while a ticket is being sent. Both outcomes, return and caught
    // exception, reach the line that enables the button again.
    m_create->setEnabled(false);
    try {
        create();
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    m_create->setEnabled(true);
}

void TFMantis::create()
{
    if (m_subject->text().trimmed().isEmpty()) {
        userInteraction().showMessage(QStringLiteral("Le sujet ne peut pas être vide"), MessageKind::Warning);
        return;
    }
    // The subject goes into the field itself, so on a later attempt the description is no longer
    // blank and is not filled twice.
    if (m_description->toPlainText().trimmed().isEmpty())
        m_description->appendPlainText(m_subject->text());
    const QString attachment = m_attachment->text().trimmed();
    // Rejects folders as well as missing files, before anything is sent.
    if (!attachment.isEmpty() && !QFileInfo(attachment).isFile()) {
        userInteraction().showMessage(QStringLiteral("Fichier joint introuvable : ") + attachment,
                                      MessageKind::Warning);
        return;
    }
    TicketContents c;
    c.summary = m_subject->text();
    QString description = m_description->toPlainText();
    // The editor separates lines with a bare line feed, so "a", line feed, "b" is sent as two
    // lines that each end in CR LF.
    description.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    c.description = description + QStringLiteral("\r\n");
    c.project = m_project;
    c.severity = m_severity->currentData().toInt();
    c.priority = m_priority->currentData().toInt();
    c.isPrivate = m_private->isChecked();
    c.attachment = attachment.isEmpty() ? QString() : QFileInfo(attachment).absoluteFilePath();
    createTicket(m_url, m_token, ticketBody(c), m_options);
    userInteraction().showMessage(QStringLiteral("Ticket créé, merci !"));
    accept();
}

} // namespace zelmo::sqladmin

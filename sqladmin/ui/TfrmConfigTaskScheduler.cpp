/*
 * Shows four SMTP settings as line editors and writes them back on Save(). Captions, tokens,
 * loaded values and editors are matched by index alone, so their order must stay the same
 * everywhere.
 */
#include "sqladmin/ui/TfrmConfigTaskScheduler.h"

#include "appcore/secrets/DatabaseSecrets.h"
#include "appcore/startup/TDM.h"
#include "sqladmin/ConfigurationStore.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

TfrmConfigTaskScheduler::TfrmConfigTaskScheduler(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmConfigTaskScheduler"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Surcharges"), this);
    auto *form = new QFormLayout(group);
    const QStringList captions = {QStringLiteral("SMTP.Host"), QStringLiteral("SMTP.login"),
                                  QStringLiteral("SMTP.password"), QStringLiteral("SMTP.replyto")};
    m_loaded = loadSmtpOverrides(dm.helpers());
    for (int i = 0; i < captions.size(); ++i) {
        auto *edit = new QLineEdit(group);
        edit->setObjectName(captions[i]);
        // The password row is found by its token, not by its position.
        if (kSmtpOverrideTokens[i] == kSmtpOverridePassword) {
            edit->setEchoMode(QLineEdit::Password);
            // The protected text stands in the masked editor; it is only
            // protected again when the user types a new password.
        }
        edit->setText(m_loaded.value(i));
        form->addRow(captions[i], edit);
        m_rows << edit;
    }
    layout->addWidget(group);
    layout->addStretch();
}

void TfrmConfigTaskScheduler::Save()
{
    QStringList values;
    for (QLineEdit *e : m_rows)
        values << e->text();
    // The values go out in row order, empty ones included.
    saveSmtpOverrides(m_dm.helpers(), m_dm.PgConnection1(), values);
    // Reading back replaces what was typed with what is now stored, so after a save the password
    // editor holds the stored form, and the next Save() sends that text.
    m_loaded = loadSmtpOverrides(m_dm.helpers());
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setText(m_loaded.value(i));
}

} // namespace zelmo::sqladmin

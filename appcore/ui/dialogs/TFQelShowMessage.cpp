/*
 * Shows a notice whose text may carry a small bracket markup. ShowFormattedMessage picks the
 * caption, has formattedLabelToHtml turn the text into HTML and blocks until the dialog is closed.
 * The label is set to rich text, so what it receives must already be escaped.
 */
#include "appcore/ui/dialogs/TFQelShowMessage.h"

#include "appcore/ui/dialogs/TDMGlyphs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace zelmo
{

TFQelShowMessage::TFQelShowMessage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FQelShowMessage"));
    resize(496, 156);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::RichText);
    Label1->setOpenExternalLinks(true);
    layout->addWidget(Label1, 1);
    BOk = new QPushButton(QStringLiteral("Ok"), this);
    BOk->setIcon(glyph(TDMGlyphs::Ok));
    BOk->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(BOk);
    row->addStretch();
    layout->addLayout(row);
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
}

QString formattedLabelToHtml(const QString &text)
{
    // Escaping has to come first: done later, it would also escape the tags produced below.
    // Brackets are untouched by it, so the rules still find their markup.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // Each rule replaces one kind of tag on its own and pairs are not matched up, so a [B] without
    // its [/B] still becomes an opening tag. An ampersand in an address is already an entity here,
    // as an href attribute needs.
    static const struct {
        QRegularExpression pattern;
        QString replacement;
    } rules[] = {
        {QRegularExpression(QStringLiteral("\\[(/?)([BIU])\\]"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("<\\1\\2>")},
        {QRegularExpression(QStringLiteral("\\[COLOR=([#A-Za-z0-9]+)\\]"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("<span style=\"color:\\1\">")},
        {QRegularExpression(QStringLiteral("\\[/COLOR\\]"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("</span>")},
        {QRegularExpression(QStringLiteral("\\[URL=([^\\]\"<>]+)\\]"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("<a href=\"\\1\">")},
        {QRegularExpression(QStringLiteral("\\[/URL\\]"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("</a>")},
    };
    for (const auto &rule : rules)
        html.replace(rule.pattern, rule.replacement);
    return html;
}

void ShowFormattedMessage(const QString &text)
{
    auto dialog = std::make_unique<TFQelShowMessage>();
    // Without a main window, for instance during start-up, the caption falls back to the
    // application's display name.
    QWidget *main = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow")) {
            main = w;
            break;
        }
    dialog->setWindowTitle(main ? main->windowTitle() : QApplication::applicationDisplayName());
    dialog->Label1->setText(formattedLabelToHtml(text));
    dialog->exec();
}

} // namespace zelmo

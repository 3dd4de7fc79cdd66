/*
 * Provides a plain-text editor for SQL with a painted line-number strip, and a highlighter that
 * colours one line at a time. The strip is a child widget without logic of its own: it passes its
 * paint events back to the editor, which knows the block positions. The viewport's left margin and
 * the strip's width both come from lineNumberAreaWidth, so numbers and text do not overlap.
 * Trimming is a free function on strings, which the editor applies to its own document.
 */
#include "sqladmin/ui/SqlEditor.h"

#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>

namespace zelmo::sqladmin
{

namespace
{

class LineNumberArea : public QWidget
{
public:
    explicit LineNumberArea(SqlEditor *editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return {m_editor->lineNumberAreaWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintLineNumbers(event); }

private:
    SqlEditor *m_editor;
};

QTextCharFormat colour(const QColor &c, bool bold = false)
{
    QTextCharFormat f;
    f.setForeground(c);
    if (bold)
        f.setFontWeight(QFont::Bold);
    return f;
}

} // namespace

SqlHighlighter::SqlHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
}

// Applies the patterns in turn, and a later format replaces an earlier one on the same characters.
// In "-- SELECT 1" the key word is first blue, then the comment pattern turns the whole line
// green. No state passes from one block to the next, so each line is coloured on its own.
void SqlHighlighter::highlightBlock(const QString &text)
{
    static const QRegularExpression keywords(
        QStringLiteral(
            "\\b(SELECT|FROM|WHERE|AND|OR|NOT|IN|IS|NULL|AS|JOIN|LEFT|RIGHT|INNER|OUTER|FULL|ON|GROUP|"
            "BY|ORDER|HAVING|LIMIT|OFFSET|UNION|ALL|DISTINCT|INSERT|INTO|VALUES|UPDATE|SET|DELETE|"
            "CREATE|ALTER|DROP|TABLE|VIEW|INDEX|WITH|CASE|WHEN|THEN|ELSE|END|BEGIN|COMMIT|ROLLBACK|"
            "RETURNING|EXISTS|BETWEEN|LIKE|ILIKE|ASC|DESC|CAST|DO|DECLARE|LANGUAGE|FUNCTION)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The lookbehind keeps casts out: in "x::text" the second colon follows another colon, so
    // "text" is not taken for a parameter.
    static const QRegularExpression params(QStringLiteral("(?<!:):[A-Za-z_][A-Za-z0-9_]*"));
    // A doubled quote stays inside the literal, and the closing quote is optional so that a string
    // still being typed is coloured to the end of its line.
    static const QRegularExpression strings(QStringLiteral("'([^']|'')*'?"));
    static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
    for (const auto &[re, format] :
         {std::pair{&keywords, colour(Qt::darkBlue, true)}, std::pair{&params, colour(QColor(160, 0, 160))},
          std::pair{&strings, colour(Qt::darkRed)}, std::pair{&comment, colour(Qt::darkGreen)}}) {
        auto it = re->globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), format);
        }
    }
}

SqlEditor::SqlEditor(QWidget *parent) : QPlainTextEdit(parent), m_lineNumbers(new LineNumberArea(this))
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The document becomes the highlighter's parent and deletes it.
    new SqlHighlighter(document());
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(lineNumberAreaWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        // A non-zero dy means the text scrolled vertically, so the strip moves by the same amount;
        // otherwise only the changed band is repainted.
        if (dy)
            m_lineNumbers->scroll(0, dy);
        else
            m_lineNumbers->update(0, rect.y(), m_lineNumbers->width(), rect.height());
    });
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

int SqlEditor::lineNumberAreaWidth() const
{
    const int digits = QString::number(qMax(1, blockCount())).size();
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(3, digits);
}

void SqlEditor::paintLineNumbers(QPaintEvent *event)
{
    QPainter painter(m_lineNumbers);
    painter.fillRect(event->rect(), QColor(240, 240, 240));
    painter.setPen(Qt::gray);
    QTextBlock block = firstVisibleBlock();
    // Block geometry is in document coordinates; contentOffset converts it to the viewport's,
    // which the strip shares vertically.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible())
            painter.drawText(0, top, m_lineNumbers->width() - 4, height, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        top += height;
        block = block.next();
    }
}

void SqlEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    m_lineNumbers->setGeometry(r.left(), r.top(), lineNumberAreaWidth(), r.height());
}

void SqlEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        insertPlainText(QStringLiteral("    "));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Line ends become plain "\n". For example "\r\n  \r\nSELECT 1 \r\n\r\n" gives "SELECT 1 ": the
// two leading blank lines and the trailing empty ones go, the blank after the 1 stays. A text with
// nothing but blank lines gives an empty string.
QString trimmedSqlLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    while (lines.size() > 1 && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    if (lines.size() == 1 && lines.first().trimmed().isEmpty())
        return QString();
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

void SqlEditor::trimBlankLines()
{
    const QString trimmed = trimmedSqlLines(toPlainText());
    // setPlainText clears the undo history and the modified flag, so it runs only when the text
    // really changes, and the flag is put back afterwards.
    if (trimmed != toPlainText()) {
        const bool modified = document()->isModified();
        setPlainText(trimmed);
        document()->setModified(modified);
    }
}

} // namespace zelmo::sqladmin

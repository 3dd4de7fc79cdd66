#pragma once

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>

namespace zelmo::sqladmin
{

// Colours SQL: key words, strings, comments and `:name` parameters.
class SqlHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit SqlHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};

// The SQL editor of the query tools: fixed-pitch font, line numbers in a
// margin, SQL highlighting, a TAB typed as spaces.
class SqlEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit SqlEditor(QWidget *parent = nullptr);

    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent *event);
    // Deletes leading lines that are empty or blank and trailing empty lines
    // (blanks at the end of the last line stay).
    void trimBlankLines();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_lineNumbers;
};

// The same trimming on a text: leading blank lines and trailing empty lines go.
QString trimmedSqlLines(const QString &text);

} // namespace zelmo::sqladmin

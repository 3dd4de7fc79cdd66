#pragma once

#include <QDateEdit>

namespace zelmo::ui
{

// The program's date editor ("dd/MM/yyyy", with its calendar). The user
// types a date as the display format shows it, with or without the slashes
// ("31/03/2024" or "31032024"), over an empty or a filled editor: the focus
// selects the whole date, so what is typed replaces it. A text that is no
// date is kept as typed and shown in red, never turned into another date or
// an empty one: whatever needs the date refuses it first (checkTypedDate).
class DateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // The editor may stand empty: `emptyDate`, its minimum, stands for no
    // date and shows as a blank, and its calendar opens on today's month.
    // It starts empty.
    void setEmptyAllowed(const QDate &emptyDate = QDate(1900, 1, 1));
    bool isEmptyAllowed() const { return m_emptyAllowed; }
    // Empty-able and showing no date.
    bool isEmpty() const;
    // Whether the text shown is a date the editor takes (or a blank where
    // it may stand empty); date() is that date once the text is a date.
    bool hasDateText() const;
    QString shownText() const;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void stepBy(int steps) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void showValidity();

    bool m_emptyAllowed = false;
    // The whole date is selected before the first key after a click.
    bool m_selectAllPending = false;
};

// Refuses `edit` when its text is no date: "Date incorrecte : « text »" as
// an error, and the focus goes to it. True when it holds a date (or stands
// empty where it may).
bool checkTypedDate(DateEdit *edit);

} // namespace zelmo::ui

#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QHBoxLayout;

namespace zelmo
{
class Dataset;
}

namespace zelmo::ui
{

class GridView;

// The navigator under a grid: the standard buttons, numbered as the windows
// number them, then custom buttons numbered 16 and up, and the info text
// "[RecordIndex] / [RecordCount]". A click goes first to the handler; when
// it does not report the click done, a standard button acts on the dataset.
class GridNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button {
        First = 0,
        PriorPage = 1,
        Prior = 2,
        Next = 3,
        NextPage = 4,
        Last = 5,
        Insert = 6,
        Append = 7,
        Delete = 8,
        Edit = 9,
        Post = 10,
        Cancel = 11,
        Refresh = 12,
        GotoBookmark = 13,
        SetBookmark = 14,
        Filter = 15,
        FirstCustom = 16
    };
    // (button index, done): set done to stop the standard action.
    using Handler = std::function<void(int index, bool &done)>;

    explicit GridNavigator(QWidget *parent = nullptr);

    void setDataset(Dataset *dataset);
    // The grid whose focused row the moves and the delete follow (optional).
    void setGrid(GridView *grid);
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Shows these standard buttons only, in index order.
    void setVisibleButtons(const QList<int> &indexes);
    void setButtonHint(int index, const QString &hint);
    // The index of the custom button with this hint (added when missing).
    int addCustomButton(const QString &hint, const QIcon &icon = QIcon());
    QToolButton *button(int index) const;
    void setInfoVisible(bool visible);
    QString infoText() const;

    // What a click does, also for callers that press a button themselves.
    void click(int index);

private:
    void runStandard(int index);
    void updateInfo();

    QPointer<Dataset> m_dataset;
    QPointer<GridView> m_grid;
    Handler m_handler;
    QList<QToolButton *> m_buttons; // by index
    QHBoxLayout *m_layout;
    QLabel *m_info;
};

} // namespace zelmo::ui

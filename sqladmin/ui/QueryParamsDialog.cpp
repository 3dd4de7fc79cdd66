/*
 * Asks the user for a query's parameter values and turns them into bound values. In ask(), the
 * constructor creates the inputs with makeInput and stores each in its parameter's editor field,
 * accept() checks typed dates, and boundValues() reads the inputs back by widget class. The dialog
 * works on the caller's list by reference, so that list must outlive it, and the entered values
 * are written into its defaults. Lookup statements run while the dialog is being built, before it
 * is shown.
 */
#include "sqladmin/ui/QueryParamsDialog.h"

#include "appcore/core/LenientNumbers.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "sqladmin/QueryParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include <climits>

namespace zelmo::sqladmin
{

namespace
{

constexpr int kRow = 24;
constexpr int kInputLeft = 350;
constexpr int kWidth = 600;
// The date input shows its minimum as an empty date.
const QDate kNoDate(1899, 12, 30);

QDate dateOf(const Variant &value)
{
    if (value.type() == Variant::Type::Date || value.type() == Variant::Type::DateTime)
        return kNoDate.addDays(qint64(value.toDateTime()));
    const QString text = value.toString().trimmed();
    for (const char *format : {"yyyy-MM-dd", "dd/MM/yyyy", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(format));
        if (dt.isValid())
            return dt.date();
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

bool isLookupType(const QString &typ)
{
    return typ.startsWith(QLatin1String("lu_"));
}

// Returns null for a type it does not know and, when the profile allows it, for a lookup without a
// statement; boundValues tells these two apart with isLookupType.
QWidget *makeInput(TSQLParam &p, db::Connection &main, const QueryParamsProfile &profile, QWidget *parent)
{
    const Variant &def = p.default_;
    const bool hasDefault = !def.isEmptyOrNull();
    if (p.typ == QLatin1String("str")) {
        auto *e = new QLineEdit(parent);
        e->setFixedWidth(kWidth - 10 - kInputLeft);
        if (hasDefault && profile.presetTextAndLookup)
            e->setText(def.toString());
        return e;
    }
    if (p.typ == QLatin1String("int")) {
        auto *e = new QSpinBox(parent);
        // The spin box starts with a range of 0 to 99 and clamps to it, so the range must be
        // widened before the default is set.
        e->setRange(INT_MIN, INT_MAX);
        if (hasDefault)
            e->setValue(StrToIntOrZero(def.toString()));
        return e;
    }
    if (p.typ == QLatin1String("dbl")) {
        auto *e = new QDoubleSpinBox(parent);
        // The spin box rounds to its decimals, so a default of 1.239 is shown and later bound as
        // 1.24.
        e->setDecimals(2); // "0.00"
        e->setRange(-1e15, 1e15);
        if (hasDefault)
            e->setValue(VarToFloatOrZero(def));
        return e;
    }
    if (p.typ == QLatin1String("dat")) {
        auto *e = new ui::DateEdit(parent);
        e->setEmptyAllowed(kNoDate);
        if (hasDefault && !def.toString().isEmpty()) {
            const QDate d = dateOf(def);
            if (d.isValid())
                e->setDate(d);
        }
        return e;
    }
    if (p.typ == QLatin1String("boo")) {
        auto *e = new QCheckBox(parent);
        e->setAttribute(Qt::WA_TranslucentBackground);
        if (hasDefault) {
            bool ok = true;
            const bool checked = def.toBool(&ok);
            if (!ok)
                throw std::invalid_argument(
                    QStringLiteral("Could not convert variant of type (%1) into type (Boolean)")
                        .arg(def.typeName())
                        .toStdString());
            e->setChecked(checked);
        }
        return e;
    }
    if (isLookupType(p.typ)) {
        // Calling an empty std::function would throw, so a profile without a lookupSql is treated
        // like one that found no statement.
        const QString sql = profile.lookupSql ? profile.lookupSql(p.typ) : QString();
        if (sql.isEmpty() && profile.missingLookupFails)
            throw db::DbError(db::DbError::Kind::Usage,
                              QStringLiteral("Aucune liste de valeurs pour le type %1").arg(p.typ));
        if (sql.isEmpty()) {
            userInteraction().showMessage(QStringLiteral("Lookup %1 not found").arg(p.typ),
                                          MessageKind::Warning);
            return nullptr;
        }
        const db::ResultSet rows = main.exec(sql);
        const int id = rows.columnIndex(QStringLiteral("id"));
        const int name = rows.columnIndex(profile.lookupNameColumn);
        if (id < 0 || name < 0)
            throw db::DbError(db::DbError::Kind::Usage,
                              QStringLiteral("Lookup %1 : colonnes id et %2 attendues")
                                  .arg(p.typ, profile.lookupNameColumn));
        auto *e = new QComboBox(parent);
        e->setFixedWidth(200);
        e->setMaxVisibleItems(20);
        e->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The blank first entry holds an invalid QVariant, which boundValues reads as no choice
        // and binds as NULL.
        e->addItem(QString(), QVariant());
        for (int r = 0; r < rows.rowCount(); ++r)
            e->addItem(rows.text(r, name), QVariant::fromValue(rows.value(r, id).toInt64()));
        if (hasDefault && profile.presetTextAndLookup && !def.toString().isEmpty()) {
            // A default id that the lookup does not return falls back to the blank entry.
            const int at = e->findData(QVariant::fromValue(def.toInt64()));
            e->setCurrentIndex(at >= 0 ? at : 0);
        }
        return e;
    }
    return nullptr;
}

} // namespace

TFQueryParams::TFQueryParams(TSqlParamList &params, db::Connection &main, const QueryParamsProfile &profile,
                             QWidget *parent)
    : QDialog(parent), m_params(params)
{
    setObjectName(QStringLiteral("TFQueryParams"));
    setWindowTitle(QStringLiteral("Renseigner les paramètres..."));
    setSizeGripEnabled(true);
    const int n = params.Count();
    // Each parameter takes 24 pixels and the buttons 48 more: three parameters give a height of
    // 120, with the buttons at 82.
    resize(kWidth, kRow * n + 48);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(QFont(QStringLiteral("Tahoma")));
    for (int i = 0; i < n; ++i) {
        TSQLParam &p = *params.GetItem(i);
        // Cleared first, so a parameter for which makeInput returns no widget is left with a null
        // editor; its label and row stay.
        p.editor = nullptr;
        auto *label = new QLabel(p.libelle, this);
        label->move(10, kRow * i + 10);
        QWidget *input = makeInput(p, main, profile, this);
        if (input) {
            input->setProperty("tag", i);
            input->setObjectName(QStringLiteral("param_") + p.name);
            input->move(kInputLeft, kRow * i + 7);
            p.editor = input;
        }
    }
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("bCancel"));
    cancel->resize(cancel->sizeHint());
    cancel->move(10, kRow * n + 10);
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("bOk"));
    ok->setDefault(true);
    ok->resize(ok->sizeHint());
    ok->move(kWidth - 10 - ok->width(), kRow * n + 10);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.width() / 2 - width(), s.height() / 2 - height());
    }
}

TFQueryParams::~TFQueryParams()
{
    // The inputs are children of the dialog and die with it, while the parameters live on in the
    // caller's list and must not keep pointers to them.
    for (const auto &p : m_params)
        p->editor = nullptr;
}

db::Params TFQueryParams::boundValues(const QString &sql)
{
    const QStringList inStatement = statementParamNames(sql);
    db::Params out;
    QStringList declared;
    for (const auto &p : m_params) {
        // Recorded before the type is looked at, so a parameter of unknown type still counts as
        // declared in the final check.
        declared << p->name;
        QWidget *w = p->editor;
        Variant value = Variant::null();
        bool bind = true;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            value = e->text();
        } else if (auto *e = qobject_cast<QSpinBox *>(w)) {
            value = e->value();
        } else if (auto *e = qobject_cast<QDoubleSpinBox *>(w)) {
            value = e->value();
        } else if (auto *e = qobject_cast<ui::DateEdit *>(w)) {
            // A text that is no date stops the run; it is never bound as NULL.
            if (!e->hasDateText())
                throw db::DbError(db::DbError::Kind::Usage,
                                  QStringLiteral("Date incorrecte : « %1 »").arg(e->shownText().trimmed()));
            // The minimum date stands for empty and leaves the value NULL; 1 January 1900 is two
            // days later and binds as day 2.
            if (e->date() > kNoDate)
                value = Variant::fromDate(double(kNoDate.daysTo(e->date())));
        } else if (auto *e = qobject_cast<QCheckBox *>(w)) {
            value = e->isChecked();
        } else if (auto *e = qobject_cast<QComboBox *>(w)) {
            if (e->currentData().isValid())
                value = qint64(e->currentData().toLongLong());
        } else if (!isLookupType(p->typ)) {
            bind = false; // an unknown type is neither bound nor changed
        }
        if (!bind)
            continue;
        // Checked before the default is written, so a parameter the statement lacks throws with
        // its own default unchanged.
        requireNamedInStatement(inStatement, p->name);
        // A lookup type without a registered lookup has no input: it binds
        // NULL and keeps its default.
        if (w)
            p->default_ = value;
        out.push_back({p->name, value});
    }
    requireAllDeclared(inStatement, declared);
    return out;
}

// Returning without calling the base keeps exec() running, so ask() cannot reach boundValues with
// a refused date.
void TFQueryParams::accept()
{
    // A date typed wrong is refused here, with the dialog still open.
    for (const auto &p : m_params)
        if (!ui::checkTypedDate(qobject_cast<ui::DateEdit *>(p->editor)))
            return;
    QDialog::accept();
}

std::optional<db::Params> TFQueryParams::ask(TSqlParamList &params, db::Connection &main,
                                             const QueryParamsProfile &profile, const QString &sql,
                                             QWidget *parent)
{
    TFQueryParams dialog(params, main, profile, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Runs while the dialog still exists, because the values are read from its widgets; what it
    // throws reaches the caller of ask().
    return dialog.boundValues(sql);
}

} // namespace zelmo::sqladmin

#pragma once

#include "appcore/core/Money.h"

#include <QString>
#include <QVector>

#include <variant>

namespace zelmo {

// The tagged value shared by the database layer, the import engine and its
// host. Empty (never assigned) and Null (assigned "no value") stay apart.
class Variant {
public:
    enum class Type { Empty, Null, Boolean, Integer, Int64, Float, Currency, Date, DateTime, Text, IntArray };

    Variant() = default;
    Variant(bool v) : m_type(Type::Boolean), m_data(v) {}
    Variant(int v) : m_type(Type::Integer), m_data(static_cast<qint64>(v)) {}
    Variant(qint64 v) : m_type(Type::Int64), m_data(v) {}
    Variant(double v) : m_type(Type::Float), m_data(v) {}
    Variant(Money v) : m_type(Type::Currency), m_data(v) {}
    Variant(const QString &v) : m_type(Type::Text), m_data(v) {}
    Variant(const char *v) : m_type(Type::Text), m_data(QString::fromUtf8(v)) {}
    Variant(QChar v) : m_type(Type::Text), m_data(QString(v)) {}
    Variant(const QVector<qint64> &v) : m_type(Type::IntArray), m_data(v) {}

    static Variant null();
    // Days since 1899-12-30; a date keeps only the whole days.
    static Variant fromDateTime(double days);
    static Variant fromDate(double days);

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNull() const { return m_type == Type::Null; }
    bool isEmptyOrNull() const { return m_type == Type::Empty || m_type == Type::Null; }
    bool isNumeric() const;
    // The kind's name as error messages show it ("Integer", "String", ...).
    QString typeName() const;
    static QString typeName(Type t);

    // Conversions. Null and Empty give 0, "" or false; `ok` (when given)
    // tells whether the value could be converted.
    QString toString() const;
    // The text held by a Text value, without copying it; null for any other kind.
    const QString *textIf() const { return m_type == Type::Text ? std::get_if<QString>(&m_data) : nullptr; }
    QString *textIf() { return m_type == Type::Text ? std::get_if<QString>(&m_data) : nullptr; }
    qint64 toInt64(bool *ok = nullptr) const;
    int toInt(bool *ok = nullptr) const;
    double toDouble(bool *ok = nullptr) const;
    Money toMoney(bool *ok = nullptr) const;
    bool toBool(bool *ok = nullptr) const;
    double toDateTime(bool *ok = nullptr) const;
    QVector<qint64> toIntArray() const;

    bool operator==(const Variant &other) const;
    bool operator!=(const Variant &other) const { return !(*this == other); }

private:
    Type m_type = Type::Empty;
    std::variant<std::monostate, bool, qint64, double, Money, QString, QVector<qint64>> m_data;
};

} // namespace zelmo

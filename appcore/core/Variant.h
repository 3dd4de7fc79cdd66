#pragma once

#include "appcore/core/Money.h"

#include <QString>
#include <QVector>

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace zelmo
{

// The tagged value shared by the database layer, the import engine and its
// host. Empty (never assigned) and Null (assigned "no value") stay apart.
class Variant
{
public:
    enum class Type { Empty, Null, Boolean, Integer, Int64, Float, Currency, Date, DateTime, Text, IntArray };

    Variant() = default;
    Variant(bool v) : m_type(Type::Boolean) { m_u.boolean = v; }
    Variant(int v) : m_type(Type::Integer) { m_u.integer = v; }
    Variant(qint64 v) : m_type(Type::Int64) { m_u.integer = v; }
    Variant(double v) : m_type(Type::Float) { m_u.real = v; }
    Variant(Money v) : m_type(Type::Currency) { new (&m_u.money) Money(v); }
    Variant(const QString &v) : m_type(Type::Text) { new (&m_u.text) QString(v); }
    Variant(QString &&v) : m_type(Type::Text) { new (&m_u.text) QString(std::move(v)); }
    Variant(const char *v) : m_type(Type::Text) { new (&m_u.text) QString(QString::fromUtf8(v)); }
    Variant(QChar v) : m_type(Type::Text) { new (&m_u.text) QString(v); }
    Variant(const QVector<qint64> &v) : m_type(Type::IntArray) { new (&m_u.array) QVector<qint64>(v); }

    // Values are copied and moved often (a statement line passes each of its
    // fields through several of them): plain kinds are copied as bytes, and
    // only texts and arrays go through their own copy and move.
    Variant(const Variant &other) : m_type(other.m_type) { constructFrom(other); }
    Variant(Variant &&other) noexcept : m_type(other.m_type) { moveFrom(other); }
    Variant &operator=(const Variant &other)
    {
        if (this != &other)
            assignFrom(other);
        return *this;
    }
    Variant &operator=(Variant &&other) noexcept
    {
        if (this != &other) {
            destroy();
            m_type = other.m_type;
            moveFrom(other);
        }
        return *this;
    }
    ~Variant() { destroy(); }

    static Variant null()
    {
        Variant v;
        v.m_type = Type::Null;
        return v;
    }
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
    const QString *textIf() const { return m_type == Type::Text ? &m_u.text : nullptr; }
    QString *textIf() { return m_type == Type::Text ? &m_u.text : nullptr; }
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
    // Which member of the storage a kind uses: Integer and Int64 share the
    // integer, Float, Date and DateTime the real, Empty and Null none.
    union Storage {
        // Zeroed whole, so a plain kind never leaves bytes that a copy reads unset.
        Storage() { std::memset(static_cast<void *>(this), 0, sizeof(Storage)); }
        ~Storage() {}
        bool boolean;
        qint64 integer;
        double real;
        Money money;
        QString text;
        QVector<qint64> array;
    };

    static_assert(std::is_trivially_copyable_v<Money> && sizeof(Money) <= sizeof(qint64));

    static bool ownsMemory(Type t) { return t == Type::Text || t == Type::IntArray; }

    void destroy() noexcept
    {
        if (m_type == Type::Text)
            m_u.text.~QString();
        else if (m_type == Type::IntArray)
            m_u.array.~QVector<qint64>();
    }

    // Builds the storage for m_type (already set to other's kind).
    void constructFrom(const Variant &other)
    {
        if (m_type == Type::Text)
            new (&m_u.text) QString(other.m_u.text);
        else if (m_type == Type::IntArray)
            new (&m_u.array) QVector<qint64>(other.m_u.array);
        else
            std::memcpy(static_cast<void *>(&m_u), static_cast<const void *>(&other.m_u), sizeof(qint64));
    }
    // Takes over other's storage (m_type already set to other's kind): a
    // text or an array through Qt's own move, which leaves other a valid
    // empty one; a plain kind as its bytes.
    void moveFrom(Variant &other) noexcept
    {
        if (m_type == Type::Text)
            new (&m_u.text) QString(std::move(other.m_u.text));
        else if (m_type == Type::IntArray)
            new (&m_u.array) QVector<qint64>(std::move(other.m_u.array));
        else
            std::memcpy(static_cast<void *>(&m_u), static_cast<const void *>(&other.m_u), sizeof(qint64));
    }

    void assignFrom(const Variant &other)
    {
        if (m_type == other.m_type && ownsMemory(m_type)) {
            if (m_type == Type::Text)
                m_u.text = other.m_u.text;
            else
                m_u.array = other.m_u.array;
            return;
        }
        destroy();
        m_type = other.m_type;
        constructFrom(other);
    }

    Type m_type = Type::Empty;
    Storage m_u;
};

} // namespace zelmo

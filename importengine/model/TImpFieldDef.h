#pragma once

#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

#include <cstddef>
#include <typeinfo>

namespace zelmo::importengine
{

class TImpLevel;

// The host's own object behind a field definition, kept with its type: the
// host gets it back as what it gave (get<T>() is null for another type).
class TImpFieldLink
{
public:
    TImpFieldLink() = default;
    TImpFieldLink(std::nullptr_t) {}
    template <class T>
    TImpFieldLink(T *object)
        : m_object(const_cast<void *>(static_cast<const void *>(object))),
          m_type(object ? &typeid(T) : nullptr)
    {
    }

    template <class T> T *get() const
    {
        return m_type && *m_type == typeid(T) ? static_cast<T *>(m_object) : nullptr;
    }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void *m_object = nullptr;
    const std::type_info *m_type = nullptr;
};

// A record field declared by the host (or a column of a table zone).
class TImpFieldDef
{
public:
    QString fname; // lower case
    impFieldType ftype = iftString;
    TImpLevel *flevel = nullptr;
    // The host's field; the engine never dereferences it.
    TImpFieldLink fFieldLink;
    // The host field's name, for hosts that bind by name.
    QString fFieldName;
    int fMaxLength = 0; // 0 = no limit

    // Copies name, type, level, link and maximum length (not fFieldName).
    void Assign(const TImpFieldDef *source)
    {
        if (!source)
            return;
        fname = source->fname;
        ftype = source->ftype;
        flevel = source->flevel;
        fFieldLink = source->fFieldLink;
        fMaxLength = source->fMaxLength;
    }
    // Bound to a field of the host, so that its value is stored.
    bool IsStorable() const { return static_cast<bool>(fFieldLink) || !fFieldName.isEmpty(); }
};

class TImpFieldDefList : public TImpOwningList<TImpFieldDef>
{
public:
    // `name` is put in lower case, then compared exactly.
    TImpFieldDef *findByName(const QString &name) const
    {
        const QString n = name.toLower();
        for (TImpFieldDef *d : *this) {
            if (d->fname == n)
                return d;
        }
        return nullptr;
    }
};

} // namespace zelmo::importengine

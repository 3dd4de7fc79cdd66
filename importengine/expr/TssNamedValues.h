#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace zelmo::importengine
{

class TssNamedValue
{
public:
    TssNamedValue(const QString &name, double value) : FName(name), FValue(value) {}
    QString FName;
    double FValue = 0;
};

// Named numbers for an expression, in the order added.
class TssNamedValues
{
public:
    using TNotifyEvent = std::function<void(TssNamedValues *sender)>;

    TssNamedValues() = default;
    TssNamedValues(const TssNamedValues &) = delete;
    TssNamedValues &operator=(const TssNamedValues &) = delete;

    // Replaces a value of the same name, which moves to the end. Raises
    // EssBadName unless the name holds only ASCII letters, digits and "_".
    void Add(const QString &aName, double aValue);
    // Raises EssNoSuchName when there is no such value.
    void Delete(const QString &aName);
    void Clear();
    int IndexOf(const QString &aName) const;
    double GetValueByName(const QString &aName) const;
    TssNamedValue *GetValues(int index) const;
    double GetValueByIndex(int index) const { return GetValues(index)->FValue; }
    int Count() const { return static_cast<int>(FValueList.size()); }
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Copies the case rule and the values of `source`.
    void Assign(const TssNamedValues &source);
    static bool IsValidName(const QString &aName);

    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value) { FCaseSensitive = value; }
    TNotifyEvent OnChange;

private:
    void Changed();

    bool FCaseSensitive = false;
    int FUpdateCount = 0;
    std::vector<std::unique_ptr<TssNamedValue>> FValueList;
};

} // namespace zelmo::importengine

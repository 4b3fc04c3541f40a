#pragma once

// Fields of a screen's state object. Each field is a property of the same name with a change signal of
// its own, a getter, a setter for C++ that notifies only when the value changes, and a reset to the
// starting value. An input field (the text of a text field) is also writable from QML: the view's write
// stores the text and then asks the page to rebuild, as every edit of a text field does.

#include <QObject>
#include <type_traits>

// How a setter takes a field's value (`const Type &`, also right for pointer types).
template<typename T>
using LvParam = const std::type_identity_t<T> &;

// The base of every screen state: `edited` asks the page for a rebuild after the view changed a field.
class ScreenState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Puts every field back to the value it has when the state is created, except the objects a field
    // points to (text holders), which stay as they are. Defined in StateFields.cpp.
    void resetFields();

Q_SIGNALS:
    void edited();
};

#define LV_FIELD_COMMON(Type, name, Name, ...)                                                             \
public:                                                                                                    \
    Type name() const { return m_##name; }                                                                 \
    /* back to the starting value; a field that points to an object keeps the object */                   \
    void reset##Name()                                                                                     \
    {                                                                                                      \
        if constexpr (!std::is_pointer_v<std::type_identity_t<Type>>)                                      \
            set##Name(std::type_identity_t<Type>{__VA_ARGS__});                                            \
    }                                                                                                      \
    void set##Name(LvParam<Type> value)                                                                    \
    {                                                                                                      \
        if (m_##name == value)                                                                             \
            return;                                                                                        \
        m_##name = value;                                                                                  \
        Q_EMIT name##Changed();                                                                            \
    }                                                                                                      \
    Q_SIGNAL void name##Changed();                                                                         \
                                                                                                           \
private:                                                                                                   \
    Type m_##name{__VA_ARGS__};

// A field that the view reads.
#define LV_FIELD(Type, name, Name, ...)                                                                    \
    Q_PROPERTY(Type name READ name RESET reset##Name NOTIFY name##Changed)                                 \
    LV_FIELD_COMMON(Type, name, Name, __VA_ARGS__)

// A field that the view also writes (a text field's edits).
#define LV_INPUT(Type, name, Name, ...)                                                                    \
    Q_PROPERTY(Type name READ name WRITE edit##Name RESET reset##Name NOTIFY name##Changed)                \
public:                                                                                                    \
    void edit##Name(LvParam<Type> value)                                                                    \
    {                                                                                                      \
        set##Name(value);                                                                                  \
        Q_EMIT edited();                                                                                   \
    }                                                                                                      \
    LV_FIELD_COMMON(Type, name, Name, __VA_ARGS__)

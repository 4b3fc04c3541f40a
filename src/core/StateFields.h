#pragma once

// Fields of a screen's state object. Each field is a property of the same name with a change signal of
// its own, a getter, a setter for C++ that notifies only when the value changes, and a reset to the
// starting value. An input field (the text of a text field) is also writable from QML: an edit stores the
// text, and whatever binds to it follows through the change signal.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>
#include <type_traits>
#include <utility>

// How a setter takes a field's value (`const Type &`, also right for pointer types).
template<typename T>
using LvParam = const std::type_identity_t<T> &;

// The base of every screen state. `build()` is the screen's build step: the page runs it when the screen is
// shown and again when the data it shows changes (a new device list); a screen whose fields are all its
// own needs none.
//
// `running` is true while one of the screen's actions runs; the screen's action controls are disabled
// meanwhile, and an action started again before the first has ended does nothing, so a double click sends
// one request:
//
//     const auto run = startRun();
//     if (!run)
//         co_return;
class ScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    using QObject::QObject;

    virtual void build() {}

    // Puts every field back to the value it has when the state is created, except the objects a field
    // points to (text holders), which stay as they are. Defined in StateFields.cpp.
    void resetFields();

    bool running() const { return m_running; }

    // Marks the screen as running for as long as it lives.
    class Run
    {
    public:
        explicit Run(ScreenState *state) : m_state(state) { m_state->setRunning(true); }
        Run(Run &&other) noexcept : m_state(std::move(other.m_state)) { other.m_state = nullptr; }
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;
        Run &operator=(Run &&) = delete;
        ~Run()
        {
            if (m_state)
                m_state->setRunning(false);
        }

    private:
        QPointer<ScreenState> m_state;
    };
    // A run of an action; nothing while another action of the screen runs.
    std::optional<Run> startRun()
    {
        if (m_running)
            return std::nullopt;
        return std::optional<Run>(std::in_place, this);
    }

Q_SIGNALS:
    void runningChanged();

private:
    void setRunning(bool running)
    {
        if (m_running == running)
            return;
        m_running = running;
        Q_EMIT runningChanged();
    }

    bool m_running = false;
};

namespace lv_detail {
template<typename Object, typename Sender>
QCoro::Task<> emitWhenEnded(QPointer<Object> object, QCoro::Task<> action, void (Sender::*finished)())
{
    co_await action;
    if (object)
        Q_EMIT(object.data()->*finished)();
}
} // namespace lv_detail

// How a Q_INVOKABLE method starts one of its object's actions: `action`, the coroutine already called,
// runs on by itself, and `finished` is emitted on `object` once it has ended, however it ended (at once
// for a call that had nothing to do or found another action running), unless the object has gone by then.
//
//     void LoginState::doLogin() { startAction(this, signIn(), &LoginState::loginFinished); }
template<typename Object, typename Sender>
void startAction(Object *object, QCoro::Task<> action, void (Sender::*finished)())
{
    lv_detail::emitWhenEnded(QPointer<Object>(object), std::move(action), finished);
}

// The same for an object whose actions do not overlap (a `running()` of its own): while one runs, a call
// starts nothing, and `finished` comes at once.
//
//     void RecoveryState::sendCode() { startActionUnlessRunning(this, &RecoveryState::sendCodeTask, ...); }
template<typename Object, typename Sender>
void startActionUnlessRunning(Object *object, QCoro::Task<> (Object::*action)(), void (Sender::*finished)())
{
    if (object->running()) {
        Q_EMIT(object->*finished)();
        return;
    }
    startAction(object, (object->*action)(), finished);
}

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
    Q_PROPERTY(Type name READ name WRITE set##Name RESET reset##Name NOTIFY name##Changed)                 \
    LV_FIELD_COMMON(Type, name, Name, __VA_ARGS__)

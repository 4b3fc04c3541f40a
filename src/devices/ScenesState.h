#pragma once

#include "core/StateFields.h"
#include "core/TextHolder.h"
#include "devices/SceneModels.h"
#include "devices/SceneRun.h"

#include <memory>
#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class AppContext;
class Channel;
class DeviceListStore;
class Navigation;
class SceneStore;

// The scenes screen and the tray's scenes: the account's scenes (read from their file when an account
// signs in, forgotten when it signs out), each run with the outcome of its last run, and the editor that
// makes or changes one from the relays of the current list. Owned by the router for the page's life, so
// that the tray runs scenes whatever screen is shown; the editor closes on each new visit of the screen.
class ScenesState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the router")
    Q_PROPERTY(SceneListModel *scenes READ scenes CONSTANT)
    Q_PROPERTY(SceneRelayModel *relays READ relays CONSTANT)
    Q_PROPERTY(SceneTrayModel *trayScenes READ trayScenes CONSTANT)
    // Why the scenes could not be read or the last change could not be saved; empty when all is well.
    LV_FIELD(QString, storeMessage, StoreMessage, QString())
    // The editor is open: for a new scene (editedIndex -1) or for the scene at editedIndex.
    LV_FIELD(bool, editing, Editing, false)
    LV_FIELD(int, editedIndex, EditedIndex, -1)
    // The name typed in the editor.
    LV_FIELD(TextHolder *, nameHolder, NameHolder, new TextHolder({}, this))
    // Why the scene was not saved (no name, a name taken, no relay, the file not written).
    LV_FIELD(QString, editError, EditError, QString())
    LV_FIELD(int, chosenCount, ChosenCount, 0)
    // The relays the picker has in all (before the filter).
    LV_FIELD(int, relayCount, RelayCount, 0)

public:
    ScenesState(AppContext &context, Channel &channel, const DeviceListStore &store, Navigation &page,
                QObject *parent = nullptr);
    ~ScenesState() override;

    SceneListModel *scenes() { return &m_rows; }
    SceneRelayModel *relays() { return &m_relays; }
    SceneTrayModel *trayScenes() { return &m_tray; }
    const std::vector<Scene> &sceneList() const { return m_scenes; }

    // The screen's build step: a new visit closes the editor; a new list comes into the picker.
    void build() override;
    // The texts of the outcomes, again in the language in use.
    void retranslate();

    // Runs the scene at `index` (nothing while it runs already); runFinished() once its outcome is in its
    // row. From the tray, trayOutcome() tells it too.
    Q_INVOKABLE void runScene(int index);
    Q_INVOKABLE void runFromTray(int index);

    // The editor.
    Q_INVOKABLE void newScene();
    Q_INVOKABLE void editScene(int index);
    Q_INVOKABLE void cancelEdit();
    // Checks the name and the relays chosen, then saves; the editor closes once the file holds it.
    Q_INVOKABLE void saveScene();
    Q_INVOKABLE void deleteScene(int index);
    // The picker's rows (as the filter shows them): whether the relay is in the scene, and its state there.
    Q_INVOKABLE void setChosen(int row, bool chosen);
    Q_INVOKABLE void setTargetOn(int row, bool on);
    // Every chosen relay takes the state the list has it in now.
    Q_INVOKABLE void takeCurrentStates();
    Q_INVOKABLE void filterRelays(const QString &text);

Q_SIGNALS:
    void runFinished(const QString &name);
    void trayOutcome(const QString &name, const QString &line);

private:
    struct Pick
    {
        qint64 boardId = 0;
        bool on = false;
        QString boardName; // as the scene knew them, for a relay no longer in the list
        QString relayLabel;
    };
    void loadForAccount();
    void forgetAccount();
    void followRenamedAccount();
    // Writes the scenes; on failure they go back to `before` and the message says so.
    bool store(const std::vector<Scene> &before);
    void refreshRows();
    void refreshPicker(bool newEditor);
    void closeEditor();
    QCoro::Task<> run(QString name, bool fromTray);

    AppContext &m_ctx;
    Channel &m_channel;
    const DeviceListStore &m_store;
    Navigation &m_page;
    std::unique_ptr<SceneStore> m_file; // the signed-in account's, while one is
    QString m_account;
    std::vector<Scene> m_scenes;
    SceneListModel m_rows;
    SceneRelayModel m_relays;
    SceneTrayModel m_tray;
    QSet<QString> m_running;                    // scenes running now, by name
    QHash<QString, SceneRunOutcome> m_outcomes; // the last run of each scene in this session
    // The editor: the relays chosen (by relay id), the picker's relays of the current list with their
    // search keys, and the filter.
    QHash<qint64, Pick> m_picks;
    std::vector<PickerRow> m_pickable;
    std::vector<QString> m_pickableKeys;
    quint64 m_pickableGeneration = ~0ull;
    bool m_pickableChannelUp = false;
    QString m_filterKey;
    int m_visit = -1; // the screen generation of the last build
};

/*
 * Declares the dialog in which the panel form and the settings of one host are edited, with the
 * state those two jobs share. A stored form is loaded onto a canvas, the panel widgets there are
 * wired to the selection slots, and a property page carries values between the selected widget and
 * the user. On the way out the canvas is exported as text, which serves both for saving and for
 * finding unsaved changes. Settings such as SIP endpoints, caller ids and the notebook run through
 * their own tables and models beside the canvas, using the same database handle. Timers, guard
 * flags and self-clearing widget pointers keep these asynchronous slots from working on outdated
 * state.
 */
#pragma once

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include "zurvrecords_terminaldata.h"

#include <tuple>

class QAbstractButton;
class QAudioOutput;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListWidgetItem;
class QMenu;
class QSpinBox;
class QSplashScreen;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class ConferenceSourceConfig;
class ConferenceSourceGroup;
class QTreeWidget;
class QTreeWidgetItem;
class QTabWidget;
class QTimer;
class QToolButton;
class QUiLoader;
class ToolbarEditor;
class ToolbarEditorButtonRepo;
class ZURVButton;
class ZURVDatabase;
class ZURVRadioStation;
class ZURVRadioStationEd137;
class ZURVRadioStationGgs;
class ZURVTabWidget;
class QModelIndex;
class QTreeWidgetItem;
class createsipreg;
class createsipsub;
class QItemSelection;
class QRegularExpression;
class QSqlTableModel;
class QTableView;

namespace Ui {
class TerminalEditor;
}

// Editor of one operator position: panel form designer with roles, device lists, export of the
// panel configuration and the window frame. Member names are listed in MEMBERS.md beside this
// file, with the other names under which they are known.
class TerminalEditor : public QDialog
{
    Q_OBJECT

public:
    TerminalEditor(int hostID, ZURVDatabase* db, QWidget* parent = nullptr);
    // Defined out of line because Ui::TerminalEditor is only forward-declared here; code that
    // deletes the form needs the complete generated class.
    ~TerminalEditor() override;

    // Folders the form loader searches for the panel widget plug-ins besides the program's own.
    static void addWidgetPluginPath(const QString& path);
    // Static like its counterpart above, so the change concerns the whole program and not a single
    // open editor.
    static void removeWidgetPluginPath(const QString& path);

    // Gives out the editor's own form pointer even on a const editor, so callers can change the
    // widgets through it. It must not be kept beyond the life of the dialog.
    Ui::TerminalEditor* form() const { return ui; }
    int hostID() const { return hostId; }

    // Designer canvas.
    bool loadConfiguration(int version);
    // The form loaders take their input in three shapes: a version number, the form's bytes, and a
    // file path. They return a QString and not a bool, so unlike loadConfiguration() their result
    // cannot be tested as a plain success flag.
    QString loadUiVersion(int version);
    QString loadFormIntoDesigner(const QByteArray& form);
    QString loadFormFromFile(const QString& path);
    void clearDesigner();
    void setDesignerModeForAll(bool on);
    QWidget* loadDetachedForm(int version);
    QStackedWidget* findRoleStack() const;
    QWidget* roleStack() const;
    QStringList roleNames() const;
    // Why a typed role name cannot be kept (blank, or a character of the stored lists: "|", ","
    // or a line break); empty for a good name.
    static QString roleNameError(const QString& name);
    // A name is valid exactly when roleNameError() returns an empty text, which keeps the rule in
    // one place. For example "North,South" holds a list separator, so an error text comes back,
    // isEmpty() is false and the name is refused.
    static bool isValidRoleName(const QString& name) { return roleNameError(name).isEmpty(); }
    bool renameRole(int index, const QString& name);

    // Export of the panel form.
    void exportUi(int level, QWidget* widget, QString& out);
    // Produces the whole form as bytes, the same type as savedFormText and currentForm, so two
    // exports can be compared directly without an encoding step. The comparison is byte for byte,
    // so a change in the order or formatting of the export makes an unedited form look changed.
    QByteArray exportFormText();
    QString toolbarFunctionsText() const;
    QString toolbarButtonsText(bool first) const;
    QString generalSectionText() const;
    // Needs only the configuration bytes and a section name, not an editor, so it can read any
    // stored configuration and not just the one on the canvas.
    static QString readConfigSection(const QByteArray& config, const QString& name);

    // Grid alignment of one coordinate (column 88, row 58, both offset by 4).
    static int gridX(int x);
    // With the pitch and offset given above, rows lie at 4, 62, 120 and so on, while columns lie
    // at 4, 92, 180. The two axes differ in pitch, so an x value must not be passed here or a y
    // value to gridX().
    static int gridY(int y);

    void showBusy(const QString& text);
    void hideBusy();

    bool databaseChanged() const { return dbChangeMark; }
    // Only sets the flag: no signal is emitted and nothing is stored. Code that reacts to the mark
    // has to ask databaseChanged() itself.
    void setDatabaseChanged(bool on) { dbChangeMark = on; }

    QWidget* selectedWidget() const;
    void clearSelection();
    QString channelTitle(int channelId) const;
    QString usedChannelIds(bool radioOnly) const;

    // Change marks of the main settings and the voice configuration.
    bool mainSettingsChanged(bool includeAddressFields) const;
    // Takes a plain QObject, so differing input widgets can share one pair of functions. The
    // answer is only as good as the last rememberFieldValue() for the same field, so a load or
    // save has to renew the remembered value.
    bool isFieldChanged(QObject* field) const;
    void rememberFieldValue(QObject* field);
    void rememberMainSettings();
    void setChangedMarks(bool changed);
    void setDefaultRadioPriority(int priority);
    // The address table as the button stores it: called, calledResources, caller.
    QStringList addressTableLists() const;
    QString addressTableCaller() const;
    // The parameter order differs from the list that addressTableLists() returns: caller comes
    // second here but last there. To feed that list back, pass elements 0, 2 and 1. All three are
    // strings, so a wrong order compiles and puts callers in the place of called resources.
    void populateAddressTable(const QString& called, const QString& caller, const QString& calledResources);
    static QString radioTreeText(QWidget* station);

    // Position sections: general parameters, documentation channels, default and indirect
    // channels, toolbars and conference sources (read from the stored form, written by the export).
    void loadPositionSections();
    void loadGeneralSection(const QByteArray& config);
    void loadDefaultVexaChannels(const QByteArray& config);
    void loadIndirectChannel(const QByteArray& config);
    QList<QComboBox*> defaultVexaSelectors() const;
    QString docAddressListText(QWidget* panel, const QString& type) const;
    void loadDocAddressList(QWidget* panel, const QString& list);
    QString docChannelValue(QComboBox* type, QWidget* panel) const;
    // Counterpart of docChannelValue(). The present flag is separate from the value, so a channel
    // that is absent from the configuration can be told from one stored with an empty text.
    void loadDocChannel(QComboBox* type, QWidget* panel, bool present, const QString& value);
    void setupSectionInputs();
    QMap<int, QString> deviceDisplayNames;
    void setupToolbarFunctions();
    QTreeWidgetItem* addToolbarFunction(QTreeWidgetItem* parent, const QString& name, const QString& caption,
                                        const QString& description, bool checkable);
    void setupConferenceSettings();
    void populateConferenceGroups(int groupId);
    ConferenceSourceGroup* currentConferenceGroup() const;
    void setSourceRole(int role, const QVariant& value);
    // Takes the visible text and the stored value separately, so a cell can show a readable name
    // while keeping, for example, an id.
    void setSourceCell(int column, const QString& text, const QVariant& stored);
    void addConferenceGroup(int type);
    void deleteConferenceGroup();
    void addConferenceSource();
    void deleteConferenceSource();
    void moveConferenceRow(QTableWidget* table, bool up);
    // Null until it is assigned, so code that can run before the conference settings are set up
    // has to test it first.
    ConferenceSourceConfig* conferenceConfig = nullptr;
    void loadSoundEvents();
    // The version is unsigned here but signed in assignVoiceVersion(). A negative marker does not
    // survive the conversion: -1 arrives as 4294967295, so test for it before the call.
    bool populateVoiceTable(uint version, QString name);
    QString voiceConfText() const;
    void setVoiceTableHeaders(bool withTitles);
    void stopVoiceOutputs();
    void playPcmFile(const QString& path);
    QString assignVoiceVersion(int version);
    void finishVoiceSave(int created, const QString& error);

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, uchar op);
    void monitoringConfigChange(int hostID);
    void logMsg(QString msg);
    // The operation is signed here, unlike the uchar in configChanged(), so that the default of -1
    // can be carried; as a uchar it would turn into 255. Emitting with the host alone sends -1, so
    // receivers must expect it beside the ordinary codes.
    void configUpdateRequested(int hostID, signed char op = -1);

public slots:
    // This name has no signal part, so Qt's connection by name does not pick it up and it needs an
    // explicit connect(). The same goes for other slots here without a signal at the end, such as
    // on_acSetSelectedSize() and on_acCreateAutoSubscriptions().
    void on_acSetDefaultFont();
    void onCloseEditorClicked();
    void onUpdateLockTimeout();
    void onUpdateConfigClicked();
    void onUpdateWithoutConfirmation();
    void onDocRoomVexaChanged(int index);
    // No combo box signal has this signature, as the box itself is the first argument. A
    // connection has to supply it, for instance through a lambda that captures the box.
    void onDocTypeChanged(QComboBox* combo, int index);

    // Canvas wiring and editing.
    void ui_TabButtonCreated(ZURVButton* button, bool fromCopyPaste);
    void ui_TabButtonCreated(ZURVRadioStation* station, bool fromCopyPaste);
    void ui_TabButtonCreated(ZURVRadioStationGgs* station, bool fromCopyPaste);
    void ui_TabButtonCreated(ZURVRadioStationEd137* station, bool fromCopyPaste);
    // The selection, deletion and geometry slots take no widget argument, so the connection itself
    // does not tell them which control is meant. Where a slot relies on sender(), a direct call
    // gives it null instead of a widget.
    void ui_buttonSelected();
    void ui_radioSelected();
    void ui_radioGgsSelected();
    void ui_radioEd137Selected();
    void ui_buttonDeleted();
    void ui_radioDeleted();
    void ui_radioGgsDeleted();
    void ui_radioEd137Deleted();
    void ui_controlCopyRequested();
    void ui_controlCutRequested();
    void ui_buttonGeometryChanged();
    void ui_tabParamsChanged(int index);
    // Names built as on_object_signal can be connected by Qt's connectSlotsByName(), which the
    // setupUi() of a generated form calls. Renaming the slot or the object then loses the
    // connection at run time without a compile error, while an added explicit connect() to the
    // same signal makes the slot run twice.
    void on_acEditorTabWidgetAdd_triggered();
    void on_acEditorLockControls_toggled(bool locked);
    void on_acEditorButtonsAlign_triggered();
    void triggerButtonSelect();
    void refreshButtonStyles();
    void buttonSizeValueChanged(int value);
    void on_acSetSelectedSize();
    void on_btSelectFont_clicked();
    void on_btShowPropEditor_clicked();

    // Property panel: saving the page into the selected widget.
    void on_btSaveProps_clicked();
    void on_VexaComboboxActivated(int index);
    void alarm_currentIndexChanged(int index);
    void on_PropCheckboxStateChanged(int state);
    void alarmPathsExclusions_itemChanged(QListWidgetItem* item);

    // Roles.
    void updateRoleSelector();
    void roleButtonClicked(int id);
    // One slot serves both directions. A button's clicked(bool) must not be connected to it
    // directly: a non-checkable button sends false, which would arrive as a move down whichever
    // button was pressed.
    void roleMoveUpDn(bool moveup);
    void on_btRoleAdd_clicked();
    void on_btRoleClone_clicked();
    void on_btRoleAddEx_clicked();
    void roleButton_menuAboutToShow();
    void roleButton_menuReserveTriggered(bool checked);
    void roleButton_menuRenameTriggered(bool checked);
    void roleButton_menuDeleteTriggered(bool checked);

    // Window frame.
    void adjustEditorControls();
    void mainTabs_currentChanged(int newTab);

    // Change checks and dependents (the checks compare export texts).
    void checkUIChanges();
    void checkMAINChanges();
    void checkTOOLBARChanges();
    void updateDependenciesOnButtonDeletion();
    void delayedSaveProps();
    void populateCircularTree();
    void populateRadiosDepTree();
    // Toolbars of the position.
    void treeToolbarFunctions_checkedChanged(QTreeWidgetItem* item, int column);
    void toolbarConfigChanged();
    void on_btSaveToolbarSettings_clicked();
    // Conference source groups.
    void tableConfGroups_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous);
    void showConferenceSource(QTableWidgetItem* current, QTableWidgetItem* previous);
    void conferenceSourceWriteBack(QTableWidgetItem* item);
    void conferenceGroupRenamed(QTableWidgetItem* item);
    void conferenceSourceNameEdited();
    void on_btSaveConferenceSettings_clicked();
    void on_btConfImport_clicked();
    // Sound events.
    void voiceButtonClicked();
    void on_btVoiceVersionLoad_clicked();
    void on_btVoiceVersionSave_clicked();
    void on_btVoiceVersionCreate_clicked();
    void on_btConfSourceCalled_clicked();

    // --- Channel choosers, dependent controls and radio trees ---
public:
    // One radio station as plain values, with zero for an id or port not yet filled in. The id is
    // unsigned while the assign functions below and the channel name tables use int, so mixed
    // comparisons need a deliberate conversion. The port is a full uint, so the type does not
    // limit it to 65535.
    struct RadioStationRecord
    {
        uint channelId = 0;
        QString description;
        QString remoteAddress;
        uint remotePort = 0;
    };
    void assignButtonChannel(int id);
    void assignRadioChannel(int id);
    void assignRadioGgsChannel(int id);
    void assignRadioEd137Channel(int id);
    void setRadioSubchannel(int id, uint index);
    void loadRadioStations();

public slots:
    void on_btSelectChannel_clicked();
    void on_btSelectChannel_RadioGgs_clicked();
    void on_btSelectChannel_RadioEd137_clicked();
    void needAutoAssignChannelToButton();
    void selectChannelRadioX_clicked();
    void resetChannelRadio();
    // Exists with and without the checked state, so a connection by member pointer has to choose
    // one explicitly. The form without argument leaves the state to be read elsewhere.
    void tabProps_CheckBox_Clicked(bool checked);
    void tabProps_CheckBox_Clicked();
    void treeCircularListItemChanged(QTreeWidgetItem* item, int column);
    void radioPttList_itemChanged(QListWidgetItem* item);
    void gwResourceChangedInAnotherEditor();
    void on_cbLongDoc_stateChanged(int state);
    void on_cbRadioSendBearing_toggled(bool on);
    void on_cbRadioSendBearingGgs_toggled(bool on);
    void on_cbRadioSendBearingEd137_toggled(bool on);
    void on_cbRadioSelcal_toggled(bool on);
    void on_cbRadioSelcalGgs_toggled(bool on);
    void on_cbScreensaver_stateChanged(int state);
    void on_cbBSSSupportPriority_stateChanged(int state);
    void flashPropertyEditor();
    void on_propEditorFlashTimerTimeout();

private:
    void connectDependentControls();
    void radioChannelBoxChanged(QComboBox* box, int index);
    void populateDependencyTree(QTreeWidget* tree, bool withCallButtons);
    // The id is a non-const reference, so a call can change the caller's variable. Pass a local
    // copy if the present assignment must survive whatever the bool reports.
    bool chooseChannel(int kind, int& id);
    QList<RadioStationRecord> radioStations;
    // Held in a QPointer, unlike the other timers of the class, so it becomes null by itself when
    // the timer object is deleted and has to be tested before use.
    QPointer<QTimer> propEditorFlashTimer;
    // --- end of channel choosers, dependent controls and radio trees ---

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Runs for the watched objects before they handle the event themselves. Returning true stops
    // the event there, so events that are not dealt with must go on to the base class or return
    // false.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // The test classes reach private members by name, so renaming or removing one can break the
    // tests although no public declaration has changed.
    friend class TerminalEditorTest;
    friend class TerminalEditorSectionsTest;

    // Construction and load sequence.
    void buildMenus();
    void connectEditorSignals();
    void installInputFilters();
    void setupDocumentationTypes();
    void fillFixedCombos();
    void buildToolbarFunctionTree();
    void restoreEditorLayout();
    void showVersionPlaceholders();
    // The map comes first and the setup type second, whereas setConfigVersion() takes the type
    // first and then the version. In that one both arguments are int, so swapping them compiles
    // silently.
    void setConfigVersions(const QHash<int, int>& versions, int setupType);
    void loadInitialConfiguration();
    void fillVexaDeviceLists();
    void loadAlarmSchemes();
    void populateOuterGateways();
    void fillPriorityCombos();
    void prepareViews();
    void connectCodecList();
    void loadActualVersions();
    void loadTerminalChannels();
    void loadUIConfigTitle(int version);
    void updateProtectButton(int version);
    void validateWidgetChannels();
    void resetRadioStationChannels();
    void markInvalidHardware(const QList<int>& extraIds);
    void loadToolbars();
    void loadConferenceGroups();
    bool checkNextUIConfigExist(int version, int direction);
    QString uiLoadErrorText(const QString& error) const;

    // Canvas.
    QUiLoader* makeFormLoader() const;
    QWidget* wrapIntoRoleStack(QWidget* loaded) const;
    void connectButton(ZURVButton* button);
    void connectRadioStation(ZURVRadioStation* station);
    void connectRadioStationGgs(ZURVRadioStationGgs* station);
    void connectRadioStationEd137(ZURVRadioStationEd137* station);
    void connectTabWidget(ZURVTabWidget* panel);
    void connectPanelWidget(QWidget* widget);
    void setClipboardControlForAll(QWidget* widget, bool isCut);
    void showWidgetGeometry(ZURVTabWidget* panel, bool geometryOnly);
    ZURVTabWidget* panelOf(QWidget* widget) const;
    QList<QSpinBox*> geometryFields(QWidget* widget) const;
    void applyPanelProps(ZURVTabWidget* panel, QWidget* page);
    void setSpinBoxValueQuietly(QSpinBox* box, int value);

    // Property panel: selection and saving.
    void beginSelection(QWidget* widget, int page);
    void endSelection();
    void connectPropertyCheckBoxes();
    QWidget* stationTypePage(QCheckBox* box) const;
    void fillSharedPages(QWidget* widget, bool radio);
    void showChannelSelector(QToolButton* selector, QWidget* widget, bool bssReset);
    static QStringList ed137AddressKinds();
    // Works with C strings, the form in which QObject::property() and setProperty() take a
    // property name. The kinds from ed137AddressKinds() are QStrings and need converting to bytes
    // first; that byte array must live as long as its pointer is in use.
    static const char* ed137AddressProperty(const char* kind);
    void applyAlarmStyle(ZURVButton* button);
    void saveButtonProps(ZURVButton* button);
    void saveRadioProps(ZURVRadioStation* station);
    void saveRadioGgsProps(ZURVRadioStationGgs* station);
    void saveRadioEd137Props(ZURVRadioStationEd137* station);
    void saveStationShared(QWidget* station);
    void validateButton(ZURVButton* button);
    void validateRadioStation(QWidget* station);
    // Returns unsigned ids, while markInvalidHardware() takes a QList<int> and
    // rejectedChannelIds() returns one. The two list types do not convert into each other, so ids
    // have to be copied one by one.
    static QList<uint> radioStationChannelIds(ZURVRadioStation* station);

    // Roles.
    void writeRoleNames(QStackedWidget* stack, const QStringList& names);
    void enableRoleMoveButtons(QStackedWidget* stack);
    void copyPanel(ZURVTabWidget* source, QWidget* target, bool takeGeometryMode);
    void refreshAfterRoleOperation();
    void startUiCheck();

    // Export.
    QString propertyElement(QObject* widget, int index, QString* value) const;
    QString fontValue(const QFont& font) const;

    // Window frame.
    void restoreEditorSettings();
    void saveEditorSettings();
    void updatePropEditorVisibility();
    void keepOnScreen();
    void fitScreen();

    Ui::TerminalEditor* ui = nullptr;
    // Neither this id nor the database pointer below has an initial value here, so the constructor
    // must set both before a member function reads them.
    int hostId;
    ZURVDatabase* db;
    // A missing key read with value() gives 0, the same as a stored 0; use contains() where the
    // difference matters. The [] operator on this non-const hash would insert the missing entry.
    QHash<int, int> configVersions;
    QString editorTitle;
    QString formFilePath;
    QStringList exportClassNames;
    QStringList pageStackClasses;
    // Keeps the names in a fixed order, while the set below answers whether a name belongs to
    // them. A name added to only one of the two makes the export disagree with itself.
    QStringList exportPropertyNames;
    QSet<QByteArray> exportPropertySet; // the same names, for the export's per-property lookup
    // These four pointers turn null when their widget is deleted, for example by loading another
    // form, so a selection can vanish between two events. Check the pointer at each use and do not
    // carry a raw copy across an event loop.
    QPointer<ZURVButton> selectedButton;
    QPointer<ZURVRadioStation> selectedRadioStation;
    QPointer<ZURVRadioStationGgs> selectedRadioStationGgs;
    QPointer<ZURVRadioStationEd137> selectedRadioStationEd137;
    QSplashScreen* splash = nullptr;
    QHash<int, QString> terminalChannels;
    // A QHash has no dependable order. The QMap below iterates by ascending channel id and is the
    // one to walk where a stable sequence is wanted.
    QHash<int, QString> vexaChannelNames;
    QMap<int, QString> vexaChannelsInfo;
    // Raw pointers that do not clear themselves: an output deleted elsewhere leaves a dangling
    // entry, so deleting one and taking it off the list belong together.
    QList<QAudioOutput*> audioOutputs;
    bool uiForcedChanged = false;
    // Null until created, like the timers below. Calling start() on a running QTimer begins its
    // interval anew, so a burst of edits can end in a single check instead of one for each
    // keystroke.
    QTimer* uiChangeTimer = nullptr;
    QTimer* mainChangeTimer = nullptr;
    QTimer* toolbarChangeTimer = nullptr;
    QTimer* dependencyTimer = nullptr;
    QTimer* savePropsTimer = nullptr;
    QTimer* updateLockTimer = nullptr;
    QByteArray savedFormText;
    QHash<QString, QString> systemOptions;
    QHash<QString, QString> elementSettings;
    QPoint savedPosition;
    // The device ids start at -1, so an id of 0 stays distinguishable from no device.
    int defaultSpeakerId = -1;
    int defaultMicrophoneId = -1;
    int defaultHandsetId = -1;
    // A button added to the group without an explicit id gets a negative one, counting down from
    // -2. If ids are to stand for role pages, each button has to be added with its page number.
    QButtonGroup* roleButtons = nullptr;
    ToolbarEditor* mainToolbarEditor = nullptr;
    ToolbarEditor* secondaryToolbarEditor = nullptr;
    ToolbarEditorButtonRepo* toolbarButtonRepo = nullptr;
    // These guards are plain flags and not counters. If a function that sets one calls another
    // that sets and clears it too, the guard ends early, so save the former value and restore it
    // on every way out, including early returns.
    bool treeRebuildSuspended = false;
    bool propertyPanelFilling = false;
    bool keepHighlight = false;
    QStringList mainToolbarOnlyFunctions;
    QStringList uncheckedByDefaultFunctions;
    QHash<int, QString> resourceNames;
    QHash<int, QString> routeResourceNames;
    QHash<int, QString> agentNames;
    QHash<int, QString> agentResourceLists;
    QMap<int, AonRecord> terminalAons;
    // The item belongs to its table once inserted, and clearing the contents or removing the row
    // deletes it. Table items are not QObjects, so no QPointer can watch it; this pointer has to
    // be reset by hand whenever the table is refilled.
    QTableWidgetItem* extraAddressesItem = nullptr;
    // Roles of the additional-addresses item: edited (bool) and the text as loaded.
    static constexpr int ExtraChangedRole = Qt::UserRole + 100;
    // Qt::UserRole is 256, which makes the two roles 356 and 357, well clear of roles numbered
    // directly from UserRole. Writing either one with setData() also makes the table emit
    // itemChanged, so block signals or guard the slot when the write is not a user edit.
    static constexpr int ExtraLoadedRole = Qt::UserRole + 101;

    // Canvas state.
    QByteArray currentForm;
    // Widget classes of the loaded form that the loader could not create (plug-ins not found):
    // it put base classes in their place, which the export leaves out, so no save is allowed.
    QStringList missingWidgetClasses;
    // Refers to the widget itself and not to a copy of its properties. If that widget is deleted
    // before the paste, the pointer is null and there is nothing left to paste.
    QPointer<QWidget> clipboardControl;
    bool reselecting = false;
    bool destroying = false;
    bool dbChangeMark = false;
    bool closeErrorShown = false;
    QMenu* sizeMenu = nullptr;

    // ---- Versions, saving, SIP connections, subscriptions, addresses, caller ids, notebook,
    // system settings (issue 62) ----
public:
    QString saveUiConfiguration();
    void createPresenceSubscriptions(const QStringList& addresses);
    void setNotebookActive(bool active);
    // Characters a notebook group or entry name may hold (no "|", "," or line break).
    static QRegularExpression notebookNamePattern();
    void loadMainSettings();
    void fillCodecList(const QString& payloads);
    // Name of an audio payload type (by its low 8 bits) in the codec list.
    static QString payloadTypeName(int number);
    void populateForwardTargets();
    void selectForwardTarget(QComboBox* chooser, const QString& address);
    // Forwarding address of another position's endpoint ("sip:<last address part>@address[:port]").
    static QString forwardAddress(const QString& sipAddress, const QString& port);
    static QList<int> rejectedChannelIds(const QString& error);

public slots:
    void menuUiHistory_aboutToShow();
    void menuRoles_aboutToShow();
    void menuUiHistory_ActionTriggered(bool checked);
    void on_btEditorProtectUI_toggled(bool on);
    void on_btEditorLoadUiVersionLeft_clicked();
    void on_btEditorLoadUiVersionRight_clicked();
    void on_btEditorLoadUiVersion_clicked();
    void on_acEditorFileLoadFromHistory_triggered();
    void on_acEditorFileLoadFromOther_triggered();
    void on_acEditorFileSave_triggered();
    void on_acEditorFileSaveAs_triggered();
    // The setup type and the percentage arrive as single bytes, so values above 255 cannot be
    // passed and wrap around if converted from int.
    void terminalUpdateProgress(int hostId, uchar setupType, uchar percent);
    void terminalUpdateSuccess(int hostId);
    void terminalUpdateNeededChanged(bool needed);
    void on_SIPItemChanged(QTreeWidgetItem* item, int column);
    void on_treeSips_itemSelectionChanged();
    void on_btSIPEndpAdd_clicked();
    void on_btEndpRegAdd_clicked();
    void on_btAddSubscribe_clicked();
    void on_treeSips_doubleClicked(const QModelIndex& index);
    void on_btDelSomeSIP_clicked();
    void on_treeSIPRoutes_doubleClicked(const QModelIndex& index);
    void on_acCreateAutoSubscriptions();
    void on_acCreateAutoSubscriptionsSelect();
    void on_acCreateAutoSubscriptionsNORGGw();
    void tableAONs_add();
    void tableAONs_del();
    void tableAONs_itemChanged(QTableWidgetItem* item);
    void tableAddresses_add();
    void tableAddresses_del();
    void tableAddresses_move();
    void tableAddresses_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous);
    void tableAddresses_itemChanged(QTableWidgetItem* item);
    void tableAddresses_itemDoubleClicked(QTableWidgetItem* item);
    void tableNBG_currentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void tableNBG_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void tableNB_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void on_btNBGAdd_clicked();
    void on_btNBGDel_clicked();
    void on_btNBAdd_clicked();
    void on_btNBDel_clicked();
    void on_btNBImport_clicked();
    void on_notebookDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void on_btSaveMainSettings_clicked();
    void tbMACs_itemChanged(QTableWidgetItem* item);
    void forwardTargetChanged(int index);
    void on_btOutParamAON_clicked();

private:
    friend class TerminalEditorSipTest;
    void setupVersionMenus();
    void setConfigVersion(int setupType, int version);
    int nextUiVersion(int version, int direction);
    void updateVersionArrows(int version);
    bool adoptStoredVersion(int version);
    void stepUiVersion(int direction);
    void openStoredVersion(int mode, const QString& text);
    void populateSipConnections();
    void reloadChannelTitles();
    void refreshSipEndpointChoosers();
    QString endpointAddress(QTreeWidgetItem* item, int column);
    void afterEndpointChange();
    // The id is a QVariant, which can also be null; an int would need a reserved number to say
    // that there is no existing record.
    bool storeRegistration(const QVariant& changeId, int endpoint, createsipreg* dialog);
    bool storeSubscription(const QVariant& changeId, int endpoint, createsipsub* dialog);
    QString lastDbError() const;
    bool confirmSipDeletion(const QString& question);
    bool deleteSipRow(const char* procedure, int id);
    void setupSubscriptionMenu();
    bool subscribedInTree(QTreeWidgetItem* endpoint, const QString& tail) const;
    // The skipped list is passed by reference, so one list can gather entries over many calls and
    // then go to reportSubscriptionRun() or skippedRequestsText().
    int addPresenceSubscription(int endpoint, const QString& contact, QStringList& skipped);
    // The rows come back through the reference and the bool stays separate, so an empty result can
    // be told from a failed read. Tuple fields have no names: a change in their order must be
    // followed at each std::get or structured binding.
    bool readSystemEndpoints(QList<std::tuple<int, QString, QString>>& rows);
    void reportSubscriptionRun(int added, const QStringList& skipped, const QString& format, bool alreadyLine);
    QString skippedRequestsText(const QStringList& skipped) const;
    // The list is a pointer, so null can be passed as something other than an empty list. Do not
    // treat the two as the same when changing a caller.
    void subscribeToEndpoints(const QList<int>* only, const QString& format);
    void reloadAons(bool skipTable, int selectId);
    void fitAonTableHeight();
    QList<int> aonIdsInUse() const;
    void noteChangedAonInUse(int id);
    void connectAonTable();
    QString agentToolTip(int agentId) const;
    QString resourceToolTip(const QString& name) const;
    QString resourceToolTipById(int resourceId) const;
    QTableWidgetItem* addressItem(const QString& text, int kind, int agentId) const;
    void setAddressKind(QTableWidgetItem* item, int kind, int agentId) const;
    void reloadAgentLookups();
    void connectAddressTable();
    QSqlTableModel* makeNotebookModel(const QString& table, const QString& filter, const QStringList& headers);
    bool submitNotebookModel(QSqlTableModel* model);
    void deleteNotebookRows(QTableView* view, QSqlTableModel* model, const QString& question);
    QString effectiveSetting(const QString& key) const;
    void showLogLevel(const QString& key, QSpinBox* level, QCheckBox* flag);
    void updateTerminalTitle();
    bool settingStepFailed(bool ok, const QString& error);
    void applyForwardTarget(QComboBox* chooser, int index);

    QString uiConfigName;
    QString uiConfigInfo;
    // Being a set, it holds an id once even if the same caller id is edited repeatedly.
    QSet<int> changedAonsInUse;
    // While this is false, an empty tree does not mean that the position has no endpoints, so the
    // tree must not be taken as their list yet.
    bool sipEndpointsRead = false; // the position's endpoints were read (the tree is their list)
    QStringList registrationNames;
    // Both models are null until created, so slots that can fire earlier have to check them.
    QSqlTableModel* nbGroupsModel = nullptr;
    QSqlTableModel* nbRecordsModel = nullptr;
    bool addingNotebookRow = false;
    // ---- end of issue 62 block ----
};

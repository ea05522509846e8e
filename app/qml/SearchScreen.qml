import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// Searching the catalogue for tracks, people or playlists (the tabs under
// the field). Each keystroke hands the text to the search; Return (or Enter)
// starts it. A link of the service typed and Return, or pasted whole, opens
// instead of searching. The field starts empty every time the screen is
// made, while the search keeps its last results and kind.
ColumnLayout {
    id: screen

    property var search: App.search
    property alias query: field.text
    readonly property var kinds: ["tracks", "people", "playlists"]
    readonly property int kindIndex: Math.max(0, kinds.indexOf(screen.search.kind))
    readonly property var shown: [screen.search.results, screen.search.people,
                                  screen.search.playlists][kindIndex]
    readonly property bool empty: !shown || shown.count === 0

    spacing: 0

    Component.onCompleted: field.forceActiveFocus()

    ScreenHeader {
        title: App.sectionTitle
        BusyIndicator {
            objectName: "searchBusy"
            visible: screen.search.loading || App.link.loading
            running: visible
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Accessible.name: App.link.loading ? "Opening link" : "Searching"
        }
    }
    Divider {}
    Rectangle {
        radius: 8
        color: Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b, 0.1)
        implicitHeight: fieldRow.implicitHeight + 16
        Layout.fillWidth: true
        Layout.margins: 10
        Layout.bottomMargin: 4

        RowLayout {
            id: fieldRow
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 6

            SymbolIcon {
                iconName: "edit-find"
            }
            TextField {
                id: field
                objectName: "searchField"
                // The length before the last change: a jump of more than
                // one character is a paste.
                property int lengthBefore: 0
                placeholderText: "Search SoundCloud or paste a link"
                background: null
                leftPadding: 2
                rightPadding: 2
                topPadding: 0
                bottomPadding: 0
                font.pointSize: Theme.bodySize
                Layout.fillWidth: true
                Accessible.name: "Search SoundCloud"
                onTextChanged: {
                    const pasted = text.length - lengthBefore > 1
                    lengthBefore = text.length
                    if (pasted && App.isLink(text))
                        App.openLink(text)
                    else
                        screen.search.setQuery(text)
                }
                onAccepted: {
                    if (App.isLink(text)) {
                        App.openLink(text)
                        return
                    }
                    screen.search.setQuery(text)
                    screen.search.submit()
                }
            }
            IconButton {
                objectName: "clearSearchButton"
                visible: field.text !== ""
                tip: "Clear search"
                iconName: "edit-clear"
                iconSize: 14
                padding: 2
                onClicked: { screen.search.clear(); field.clear() }
            }
        }
    }
    TabBar {
        id: tabs
        objectName: "searchTabs"
        currentIndex: screen.kindIndex
        background: null
        Layout.leftMargin: 10
        Accessible.name: "Search for"
        onCurrentIndexChanged: if (currentIndex !== screen.kindIndex)
                                   screen.search.setKind(screen.kinds[currentIndex])
        PageTab { objectName: "tracksTab"; text: "Tracks" }
        PageTab { objectName: "peopleTab"; text: "People" }
        PageTab { objectName: "playlistsTab"; text: "Playlists" }
    }
    Divider {}
    StackLayout {
        currentIndex: screen.kindIndex
        visible: !screen.empty
        Layout.fillWidth: true
        Layout.fillHeight: true

        TrackList {
            objectName: "resultList"
            model: screen.search.results
            Accessible.name: "Search results"
            onActivated: (trackId) => App.playback.playFrom(screen.search.results, trackId)
        }
        PeopleList {
            objectName: "peopleList"
            model: screen.search.people
            Accessible.name: "People found"
        }
        PlaylistList {
            objectName: "playlistList"
            model: screen.search.playlists
            Accessible.name: "Playlists found"
        }
    }
    Item {
        visible: screen.empty
        Layout.fillWidth: true
        Layout.fillHeight: true
        Label {
            objectName: "searchEmptyText"
            anchors.centerIn: parent
            text: field.text === "" ? "Type to search SoundCloud, or paste a link."
                : screen.search.loading ? "Searching…" : "No results."
            color: Theme.secondary
        }
    }
}

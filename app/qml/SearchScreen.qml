import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// Searching the catalogue. Each keystroke hands the text to the search;
// Return (or Enter) starts it. The field starts empty every time the screen
// is made, while the search keeps its last results.
ColumnLayout {
    id: screen

    property var search: App.search
    property alias query: field.text
    readonly property bool empty: screen.search.results.count === 0

    spacing: 0

    Component.onCompleted: field.forceActiveFocus()

    ScreenHeader {
        title: App.sectionTitle
        BusyIndicator {
            objectName: "searchBusy"
            visible: screen.search.loading
            running: visible
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Accessible.name: "Searching"
        }
    }
    Divider {}
    Rectangle {
        radius: 8
        color: Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b, 0.1)
        implicitHeight: fieldRow.implicitHeight + 16
        Layout.fillWidth: true
        Layout.margins: 10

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
                placeholderText: "Search SoundCloud"
                background: null
                leftPadding: 2
                rightPadding: 2
                topPadding: 0
                bottomPadding: 0
                font.pointSize: Theme.bodySize
                Layout.fillWidth: true
                Accessible.name: "Search SoundCloud"
                onTextChanged: screen.search.setQuery(text)
                onAccepted: { screen.search.setQuery(text); screen.search.submit() }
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
    TrackList {
        objectName: "resultList"
        visible: !screen.empty
        model: screen.search.results
        Accessible.name: "Search results"
        Layout.fillWidth: true
        Layout.fillHeight: true
        onActivated: (trackId) => App.playback.playFrom(screen.search.results, trackId)
    }
    Item {
        visible: screen.empty
        Layout.fillWidth: true
        Layout.fillHeight: true
        Label {
            objectName: "searchEmptyText"
            anchors.centerIn: parent
            text: field.text === "" ? "Type to search SoundCloud." : "No results."
            color: Theme.secondary
        }
    }
}

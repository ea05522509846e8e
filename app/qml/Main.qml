import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

ApplicationWindow {
    id: window
    title: "tolvena"
    width: 1100
    height: 720
    minimumWidth: 720
    minimumHeight: 480
    visible: true

    Shortcut { sequence: "Ctrl+Q"; onActivated: Shell.quit() }
    Shortcut { sequence: "Ctrl+0"; onActivated: Shell.showMainWindow() }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            Label {
                text: App.auth.authed ? (App.auth.hasProfile ? App.auth.username : "Signed in")
                                      : "Not signed in"
                Layout.leftMargin: 8
            }
            Item { Layout.fillWidth: true }
            Button {
                text: "Refresh"
                enabled: !App.stream.loading
                onClicked: App.stream.refresh()
                Accessible.onPressAction: clicked()
            }
        }
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: App.stream.tracks
        Accessible.role: Accessible.List
        Accessible.name: "Stream"
        delegate: ItemDelegate {
            width: ListView.view.width
            text: model.title + " — " + model.artist
            highlighted: model.playing
            onClicked: App.playList(App.stream.tracks, index)
            Accessible.name: model.title + ", " + model.artist
            Accessible.onPressAction: clicked()
        }
        Label {
            anchors.centerIn: parent
            visible: list.count === 0
            text: App.stream.loading ? "Loading…" : (App.stream.error.length > 0 ? App.stream.error : "Nothing here yet.")
        }
    }

    Connections {
        target: App.auth
        function onAuthedChanged() { if (App.auth.authed) App.stream.refresh() }
    }
    Component.onCompleted: if (App.auth.authed) App.stream.refresh()
}

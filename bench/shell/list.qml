import QtQuick

// A track list as the screens show one: a row per track with title and artist.
ListView {
    model: listModel
    clip: true
    delegate: Item {
        width: ListView.view.width
        height: 44
        Column {
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            Text { text: title }
            Text { text: artist; color: "gray" }
        }
    }
}

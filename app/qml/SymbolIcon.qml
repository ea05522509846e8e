import QtQuick
import QtQuick.Controls.impl
import Tolvena

// A desktop icon by its freedesktop name, drawn in one colour; Tolvena's own
// drawing of the same name stands in when the icon theme has none.
IconImage {
    property string iconName
    property int size: 16

    name: iconName
    source: Theme.iconSource(iconName)
    sourceSize.width: size
    sourceSize.height: size
    color: Theme.secondary
    Accessible.ignored: true
}

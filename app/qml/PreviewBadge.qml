import QtQuick
import Tolvena

// Marks a track the service only offers as a short excerpt: that is what plays.
Badge {
    text: "Preview"
    explanation: "Preview - SoundCloud only serves an excerpt of this track, so tolvena plays just that part"
}

import QtQuick
import Tolvena

// Marks a track the service keeps from the listener's country.
Badge {
    text: "Unavailable"
    explanation: "Not available in your country - SoundCloud doesn't offer this track where you are"
}

import QtQuick
import Tolvena
import Tolvena.SignIn

// The sign-in page in the sheet: a capture signs in and closes the sheet.
// Only this file imports the sign-in module, so the browser engine loads when
// the sheet first opens and never before.
LoginSheet {
    webOrigin: App.signInOrigin
    extraAuthorities: App.extraAuthorities
    onCaptured: credentials => {
        App.auth.signIn(credentials)
        App.showLogin = false
    }
    onCloseRequested: App.showLogin = false
}

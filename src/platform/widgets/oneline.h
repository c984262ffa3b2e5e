#pragma once

class QLineEdit;

namespace platform {

// A one-line text field never holds a line break: whatever arrives there,
// typed, pasted, dropped or set by a screen reader, has its CR, LF and other
// line breaks taken out, as a web browser does in a one-line field. A name
// copied with its line end is then the name, and a saved file's lines stay
// whole.
void keepOnOneLine(QLineEdit* field);

} // namespace platform

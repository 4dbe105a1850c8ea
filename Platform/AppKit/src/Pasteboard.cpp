// Pasteboard

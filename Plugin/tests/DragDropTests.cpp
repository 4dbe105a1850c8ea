// DragDropTests

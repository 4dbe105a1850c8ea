// DragSession

// GleaneryDragDrop

// TableView

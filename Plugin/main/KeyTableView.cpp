// KeyTableView

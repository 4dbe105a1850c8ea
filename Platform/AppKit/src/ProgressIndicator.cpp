// ProgressIndicator

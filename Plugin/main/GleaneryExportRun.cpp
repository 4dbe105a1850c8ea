// GleaneryExportRun

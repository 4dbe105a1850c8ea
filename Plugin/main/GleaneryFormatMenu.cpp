// GleaneryFormatMenu

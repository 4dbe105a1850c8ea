// StringTable

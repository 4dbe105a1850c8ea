// RunLoop

MsgBox "Hello", vbInformation, " World"

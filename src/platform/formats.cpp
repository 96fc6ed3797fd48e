// Readers of Windows file formats live beside this file.

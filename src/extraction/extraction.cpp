// Recognition-result services shared by the OCR windows.

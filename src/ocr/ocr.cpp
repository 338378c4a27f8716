// OCR windows and engine bindings.

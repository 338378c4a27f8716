// Accounting entries, export and history.

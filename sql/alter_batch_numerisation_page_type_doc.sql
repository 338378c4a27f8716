ALTER TABLE Batch_numerisation_page ADD COLUMN Type_doc INTEGER;

ALTER TABLE Batch_numerisation_page ADD COLUMN ifs1 VARCHAR(10);

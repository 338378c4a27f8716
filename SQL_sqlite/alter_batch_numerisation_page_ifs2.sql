ALTER TABLE Batch_numerisation_page ADD COLUMN ifs2 VARCHAR(10);

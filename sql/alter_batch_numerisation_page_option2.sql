ALTER TABLE Batch_numerisation_page ADD COLUMN option2 VARCHAR(20);

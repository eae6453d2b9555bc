let w: | A;

{ if }

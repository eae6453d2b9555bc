{ if: 1, null: 2 }

async()

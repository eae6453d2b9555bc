enum Level { Low, Mid = 5, High }
enum Name { A = 'a', B = 'b' }

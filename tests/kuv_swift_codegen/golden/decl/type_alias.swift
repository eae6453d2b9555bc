typealias A = String;
typealias B<T> = Map<T, String>;

import Foundation;
import Foundation;
import Foundation;
import Foundation;
import ./relative/UIKit;

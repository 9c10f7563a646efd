// Column and histogram definition files of the demo firm, written for its
// chart of accounts:
//   1110 cash payments, 1120 check payments, 1150 trust deposits,
//   1160 insurance assignments, 1170 veterans benefits, 1180 social security,
//   1300 preneed installment contracts,
//   2030 sales tax 1, 2040 sales tax 2,
//   3000-3009 packaged funerals, 3100 services of staff, 3110 embalming,
//   3120 other preparation, 3130 visitation, 3140 ceremony, 3150 other
//   facilities, 3160 transfer of remains, 3170 hearse, 3180 limousine,
//   3190 other vehicles, 3200-3299 transportation and shipping,
//   4710 caskets, 4715 casket rental, 4720 alternative containers,
//   4730 vaults and outer burial containers, 4740 clothing, 4750 urns,
//   4760 markers, 4770 flowers, 4790 other merchandise,
//   4900-4999 allowances and discounts (4950 discount),
//   5110 cemetery or crematory, 5120 newspaper, 5130 florist, 5140 other
//   funeral home, 5150 vehicles, 5160 music, 5170 clergy, 5180 certified
//   death certificates, 5190 hair dresser, 5195 motor escort, 5196-5199
//   other cash advances,
//   6100 finance charges.
#include "tools/ztutil/demo_firm.h"

namespace zt::ztutil {

namespace {

constexpr const char* kSalesDat =
    "; Preneed sales summary: one line per column\n"
    "3000-3299\n"                                  // 0 service income
    "4710\n"                                       // 1 casket
    "4730\n"                                       // 2 vault
    "4715+4720+4740-4799\n"                        // 3 other merchandise
    "3000-3299+4710-4799\n"                        // 4 subtotal
    "4900-4999\n"                                  // 5 allowances and discounts
    "2030\n"                                       // 6 sales tax 1
    "2040\n"                                       // 7 sales tax 2
    "6100\n"                                       // 8 finance charges
    "5100-5199\n"                                  // 9 cash advance
    "2030+2040+3000-3299+4710-4799+4900-4999+5100-5199+6100\n";  // 10 total

constexpr const char* kSalesHst =
    "; Sales profile: service income and merchandise per contract\n"
    "1000,3000-3299/Services\n"
    "2000,3000-3299\n"
    "3000,3000-3299\n"
    "4000,3000-3299\n"
    "999999,3000-3299\n"
    "1000,4710-4799/Merchandise\n"
    "2500,4710-4799\n"
    "5000,4710-4799\n"
    "7500,4710-4799\n"
    "999999,4710-4799\n";

constexpr const char* kVestraDat =
    "; Vestra at-need sales: 18 columns\n"
    "2030+2040+3000-3299+4710-4799+4900-4999+5100-5199+6100\n"  // 0 sales total
    "2030+2040\n"                                  // 1 tax
    "4710\n"                                       // 2 casket sale
    "\n"                                           // 3 casket cost (from the sale lines)
    "4715\n"                                       // 4 casket rental
    "3000-3199+4900-4999\n"                        // 5 service
    "4730\n"                                       // 6 outer shell sale
    "\n"                                           // 7 outer shell cost
    "4750\n"                                       // 8 urn sale
    "\n"                                           // 9 urn cost
    "4760\n"                                       // 10 marker sale
    "\n"                                           // 11 marker cost
    "4770\n"                                       // 12 flowers sale
    "\n"                                           // 13 flowers cost
    "4720+4740+4790\n"                             // 14 miscellaneous sale
    "\n"                                           // 15 miscellaneous cost
    "3200-3299\n"                                  // 16 transport
    "5100-5199\n";                                 // 17 cash advances

constexpr const char* kVestraHst =
    "; Vestra sales profile\n"
    "2000,3000-3299/Services\n"
    "4000,3000-3299\n"
    "6000,3000-3299\n"
    "999999,3000-3299\n"
    "2500,4710-4799/Merchandise\n"
    "5000,4710-4799\n"
    "999999,4710-4799\n";

constexpr const char* kCshdvDat =
    "; Cash advances: 12 columns\n"
    "5110\n"                                       // 0 cemetery, crematory
    "5120\n"                                       // 1 newspaper
    "5130\n"                                       // 2 florist
    "5140\n"                                       // 3 other funeral home
    "5150\n"                                       // 4 vehicles
    "5160\n"                                       // 5 music
    "5170\n"                                       // 6 clergy
    "5180\n"                                       // 7 certified death certificates
    "5190\n"                                       // 8 hair dresser
    "5195\n"                                       // 9 motor escort
    "5100-5109+5196-5199\n"                        // 10 other
    "5100-5199\n";                                 // 11 total

constexpr const char* kCshdvHst =
    "; Cash advance profile\n"
    "250,5100-5199/Cash Advances\n"
    "500,5100-5199\n"
    "1000,5100-5199\n"
    "2000,5100-5199\n"
    "999999,5100-5199\n";

constexpr const char* kSrvceDat =
    "; Service income: 12 columns\n"
    "3000-3009\n"                                  // 0 packaged funerals
    "3100\n"                                       // 1 services of staff
    "3110\n"                                       // 2 embalming
    "3120\n"                                       // 3 other preparation
    "3130\n"                                       // 4 visiting
    "3140\n"                                       // 5 ceremony
    "3150\n"                                       // 6 other facilities
    "3160\n"                                       // 7 transfer
    "3170\n"                                       // 8 hearse
    "3180\n"                                       // 9 limousine
    "3190+3200-3299\n"                             // 10 other motor equipment
    "3000-3299\n";                                 // 11 total

constexpr const char* kSrvceHst =
    "; Service income profile\n"
    "1500,3000-3299/Services\n"
    "3000,3000-3299\n"
    "4500,3000-3299\n"
    "999999,3000-3299\n";

constexpr const char* kMerchDat =
    "; Preneed merchandise: 6 categories\n"
    "4710\n"                                       // 0 casket
    "4720\n"                                       // 1 alternative container
    "4730\n"                                       // 2 vault
    "4740\n"                                       // 3 clothing
    "4715+4750-4799\n"                             // 4 other merchandise
    "4710-4799\n";                                 // 5 total

constexpr const char* kMerchHst =
    "; Merchandise profile\n"
    "1500,4710-4710/Caskets\n"
    "3000,4710-4710\n"
    "5000,4710-4710\n"
    "999999,4710-4710\n"
    "1000,4730-4730/Vaults\n"
    "2000,4730-4730\n"
    "999999,4730-4730\n";

}  // namespace

std::vector<std::pair<std::string, std::string>> demo_definition_files() {
  return {
      {"SALES.DAT", kSalesDat},   {"SALES.HST", kSalesHst}, {"VESTRA.DAT", kVestraDat},
      {"VESTRA.HST", kVestraHst}, {"CSHDV.DAT", kCshdvDat}, {"CSHDV.HST", kCshdvHst},
      {"SRVCE.DAT", kSrvceDat},   {"SRVCE.HST", kSrvceHst}, {"MERCH.DAT", kMerchDat},
      {"MERCH.HST", kMerchHst},
  };
}

}  // namespace zt::ztutil
